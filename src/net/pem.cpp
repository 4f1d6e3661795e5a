#include "net/pem.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <vector>

#include "net/handle.hpp"

namespace net {
namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string UnescapeLineBreaks(std::string_view data) {
  std::string text = ReplaceAll(std::string(data), "\\r\\n", "\n");
  text = ReplaceAll(std::move(text), "\\n", "\n");
  return ReplaceAll(std::move(text), "\\r", "");
}

using BioPtr = net::Owned<BIO, BIO_free>;

// OPENSSL_free is a macro.
void FreeOpenssl(void* memory) { OPENSSL_free(memory); }
template <class T>
using OpensslPtr = net::Owned<T, FreeOpenssl>;

struct Block {
  std::string Label;
  std::string Pem;
};

// Writes the block out again so that every part has the same standard layout.
util::Result<std::string> Encode(const char* label, const char* header, const unsigned char* body, long length) {
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio(out.get(), label, header, body, length) <= 0) {
    ERR_clear_error();
    return util::Fail("pem parsing failed: cannot encode block");
  }
  char* text = nullptr;
  const long size = BIO_get_mem_data(out.get(), &text);
  return std::string(text, static_cast<std::size_t>(size));
}

// Only a legacy encrypted key carries headers, and they begin with Proc-Type. Anything else in
// the header place is body text cut off by a blank line, and would go out mangled.
bool HeaderFits(std::string_view label, std::string_view header) {
  return header.empty() || (label != "CERTIFICATE" && header.starts_with("Proc-Type:"));
}

// Every well-formed block in order; text between blocks and malformed blocks are skipped.
util::Result<std::vector<Block>> ReadBlocks(const std::string& text) {
  BioPtr in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (!in) return util::Fail("pem parsing failed: out of memory");
  std::vector<Block> blocks;
  for (;;) {
    char* label = nullptr;
    char* header = nullptr;
    unsigned char* body = nullptr;
    long length = 0;
    const std::size_t unread = BIO_ctrl_pending(in.get());
    ERR_clear_error();
    if (PEM_read_bio(in.get(), &label, &header, &body, &length) <= 0) {
      const unsigned long reason = ERR_GET_REASON(ERR_peek_last_error());
      ERR_clear_error();
      // A malformed block is skipped like text outside blocks, as long as reading moves on.
      if (reason == PEM_R_NO_START_LINE || BIO_ctrl_pending(in.get()) >= unread) break;
      continue;
    }
    const OpensslPtr<char> owned_label(label), owned_header(header);
    const OpensslPtr<unsigned char> owned_body(body);
    if (!HeaderFits(label, header)) continue;
    auto encoded = Encode(label, header, body, length);
    if (!encoded) return std::unexpected(encoded.error());
    blocks.push_back(Block{.Label = label, .Pem = std::move(*encoded)});
  }
  return blocks;
}

}  // namespace

util::Result<PemParts> ParsePem(std::string_view data) {
  auto blocks = ReadBlocks(UnescapeLineBreaks(data));
  if (!blocks) return std::unexpected(blocks.error());
  PemParts parts;
  bool have_cert = false;
  for (Block& block : *blocks) {
    if (block.Label != "CERTIFICATE") {
      parts.outKey = std::move(block.Pem);
    } else if (!have_cert) {
      parts.outCert = std::move(block.Pem);
      have_cert = true;
    } else {
      parts.outChain += block.Pem;
    }
  }
  if (!have_cert) return util::Fail("pem parsing failed: no cert found");
  return parts;
}

}  // namespace net
