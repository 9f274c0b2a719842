// Multipart bodies checked against independent peers: Python's email package reads what we
// generate, and we split what the curl tool sends.
#include <gtest/gtest.h>

#include <fstream>

#include "fetcher/NFKMIMEDocument.h"
#include "platform/base/json.h"
#include "platform/base/tests/test_support.h"
#include "tools/testserver/raw_request_server.h"

namespace {

using platform::test_support::writeTextFile;

using platform::DispatchData;
using platform::test_support::runProcess;
using platform::test_support::TempFolder;

// Flattens a buffer that may have many regions into one string.
std::string textOf(const DispatchData& bytes) {
  auto flat = bytes.flattened();
  return std::string(flat.begin(), flat.end());
}

// Two lowercase hex digits per byte, the same form as Python's bytes.hex(), so bodies can be
// compared with the reader's output.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Bytes that look like multipart syntax: line breaks, dashes and the default boundary's text.
std::string awkwardBytes(std::size_t length) {
  std::string bytes;
  const std::string pattern = "\r\n--END_OF_PART\r\n\r\n-";
  // Cycles through every byte value and inserts the pattern at i = 0, 97, 194 and so on. The
  // result holds line breaks, dashes and the default boundary. The resize trims any overshoot from
  // the final pattern.
  for (std::size_t i = 0; bytes.size() < length; ++i) {
    bytes += static_cast<char>(i & 0xff);
    if (i % 97 == 0) bytes += pattern;
  }
  bytes.resize(length);
  return bytes;
}

// Reads a multipart message with Python's email package and prints its parts as JSON.
constexpr const char* kPythonReader = R"(
import email, json, sys
from email import policy
raw = open(sys.argv[1], 'rb').read()
message = email.message_from_bytes(raw, policy=policy.compat32)
parts = []
for part in message.get_payload():
    parts.append({'headers': [[k, v] for k, v in part.items()],
                  'body': (part.get_payload(decode=True) or b'').hex(),
                  'defects': len(part.defects)})
print(json.dumps({'multipart': message.is_multipart(), 'defects': len(message.defects), 'parts': parts}))
)";

TEST(NFKMIMEDocumentPeerTest, PythonsEmailPackageReadsOurBody) {
  std::string media = awkwardBytes(50000);
  NFKMIMEDocument document;
  document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "application/json; charset=UTF-8"}, {"X-Note-Id", "42"}},
                              DispatchData(std::string_view("{\"title\":\"Shopping\"}")));
  document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "image/jpeg"}, {"content-length", std::to_string(media.size())}},
                              DispatchData(platform::bytesFromString(media)));
  // A part without headers and a part with an empty body check the edge cases of both.
  document.addPartWithHeaders(std::nullopt, DispatchData(std::string_view("no headers here")));
  document.addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", "text/plain"}}, DispatchData());
  DispatchData body;
  std::string boundary;
  // Asks for the body and the boundary it used; passing nullptr skips the length.
  document.generateDispatchData(&body, nullptr, &boundary);
  ASSERT_NE(boundary, "END_OF_PART");  // the media holds it

  TempFolder folder;
  // A top-level header naming the chosen boundary is needed before the generated body for Python
  // to read it as multipart.
  writeTextFile(folder / "message", "Content-Type: multipart/related; boundary=\"" + boundary +
                                    "\"\r\nMIME-Version: 1.0\r\n\r\n" + textOf(body));
  auto result = runProcess({"python3", "-c", kPythonReader, (folder / "message").string()});
  // Exit code 127 is taken to mean python3 is missing, and the test is skipped rather than failed.
  if (result.exitCode == 127) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto parsed = platform::json::parse(result.output);
  ASSERT_TRUE(parsed) << result.output;
  const auto& root = *parsed->object();
  EXPECT_EQ(root.find("multipart")->boolValue(), true);
  // Zero defects, overall and per part, means Python found the structure well formed.
  EXPECT_EQ(root.find("defects")->int64(), 0);
  const auto& parts = *root.find("parts")->array();
  ASSERT_EQ(parts.size(), document.parts().size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& part = *parts[i].object();
    const auto& ours = *document.parts()[i];
    NFKMIMEHeaders headers;
    for (const auto& pair : *part.find("headers")->array())
      headers[*(*pair.array())[0].string()] = *(*pair.array())[1].string();
    // Our headers of nullopt are compared as an empty map, which is what Python reports for a part
    // without headers.
    EXPECT_EQ(headers, ours.headers().value_or(NFKMIMEHeaders{}));
    // Bodies are compared in hex because they hold arbitrary bytes.
    EXPECT_EQ(*part.find("body")->string(), hex(textOf(ours.body())));
    EXPECT_EQ(part.find("defects")->int64(), 0);
  }
}

TEST(NFKMIMEDocumentPeerTest, WeSplitWhatCurlSends) {
  testserver::RawRequestServer server;
  std::string media = awkwardBytes(120000);
  TempFolder folder;
  writeTextFile(folder / "photo.jpg", media);
  // Each -F makes curl send a multipart/form-data body with a boundary of its own choosing. The
  // response is discarded.
  auto result = runProcess({"curl", "--silent", "--show-error", "--output", "/dev/null", "-F", "title=Note one", "-F",
                            "media=@" + (folder / "photo.jpg").string() + ";type=image/jpeg", "-F",
                            "meta={\"a\":1};type=application/json", server.url("/upload")});
  if (result.exitCode == 127) GTEST_SKIP() << "curl is not installed";
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_EQ(server.requests().size(), 1u);
  auto request = server.requests().front();
  std::string contentType = request.header("Content-Type");
  auto at = contentType.find("boundary=");
  ASSERT_NE(at, std::string::npos) << contentType;
  // Takes everything after "boundary=" (9 characters) to the end of the header.
  std::string boundary = contentType.substr(at + 9);

  // Received in pieces, as a network delivers it, so that delimiters straddle regions.
  DispatchData received;
  // Pieces of 4093 bytes do not line up with the boundary lines, so some delimiters fall across
  // region joins.
  for (std::size_t offset = 0; offset < request.body.size(); offset += 4093)
    received = DispatchData::concat(received, DispatchData(std::string_view(request.body).substr(offset, 4093)));

  auto parts = NFKMIMEDocument::MIMEPartsWithBoundary(boundary, received);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[0]->headers()->at("Content-Disposition"), "form-data; name=\"title\"");
  EXPECT_EQ(textOf((*parts)[0]->body()), "Note one");
  EXPECT_EQ((*parts)[1]->headers()->at("Content-Disposition"), "form-data; name=\"media\"; filename=\"photo.jpg\"");
  EXPECT_EQ((*parts)[1]->headers()->at("Content-Type"), "image/jpeg");
  // Compared with == so that a failure does not print 120000 bytes.
  EXPECT_TRUE(textOf((*parts)[1]->body()) == media) << "the file's bytes differ";
  EXPECT_EQ((*parts)[2]->headers()->at("Content-Type"), "application/json");
  EXPECT_EQ(textOf((*parts)[2]->body()), "{\"a\":1}");
}

}  // namespace
