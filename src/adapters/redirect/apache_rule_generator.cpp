#include "adapters/redirect/apache_rule_generator.hpp"

namespace adapters::redirect {

const char* const htaccessRule =
    "\n"
    "### KeelCert-Agent Don't Edit Below This Line ###\n"
    "<IfModule mod_rewrite.c>\n"
    "\tRewriteEngine On\n"
    "\t# Force HTTPS\n"
    "\tRewriteCond %{HTTPS} off\n"
    "\tRewriteCond %{HTTP:X-Forwarded-SSL} !on\n"
    "\tRewriteRule ^(.*)$ \"https://%{HTTP_HOST}%{REQUEST_URI}\" [R=301,L]\n"
    "</IfModule>\n"
    "### KeelCert-Agent Don't Edit Above This Line ###\n"
    "\n";

std::string ApacheRuleGenerator::GetRule(const std::string&) { return htaccessRule; }

std::string ApacheRuleGenerator::GetTargetFile() { return ".htaccess"; }

}  // namespace adapters::redirect
