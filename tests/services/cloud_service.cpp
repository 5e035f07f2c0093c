/*
 * Builds the requests the tests send to a server and takes its answers apart. A test first gets a
 * token with the account of the LocalServer, then passes it with a picture body to the recognition
 * address, and reads the words from the JSON reply. The client keeps no token between calls, so
 * the caller has to carry it along.
 */
#include "tests/services/cloud_service.h"

#include "tests/support/file_bytes.h"

std::string TokenRequestBody(const std::string& user, const std::string& password,
                             const std::string& domain, const std::string& project) {
  auto text = [](const std::string& value) {
    // The JSON writer escapes the value and puts quotes around it; these are cut off because the
    // template below has its own. A value a"b is written as "a\"b" and goes in as a\"b.
    Json::StreamWriterBuilder builder;
    std::string quoted = Json::writeString(builder, Json::Value(value));
    return quoted.substr(1, quoted.size() - 2);
  };
  return "{\"auth\": {\"identity\": {\"password\": {\"user\": {\"domain\": {\"name\": \"" +
         text(domain) + "\"},\"name\": \"" + text(user) + "\",\"password\": \"" + text(password) +
         "\"}},\"methods\": [\"password\"]},\"scope\": {\"project\": {\"name\": \"" +
         text(project) + "\"}}}}";
}

std::string ImageRequestBody(const std::string& pictureBytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  int groups = 0;
  // Three bytes make 24 bits, cut into four 6-bit indices: "Man" is 0x4D616E, which gives 19, 22,
  // 5 and 46, so "TWFu".
  for (; i + 3 <= pictureBytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(pictureBytes[i]) << 16 |
                 static_cast<unsigned char>(pictureBytes[i + 1]) << 8 |
                 static_cast<unsigned char>(pictureBytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) text += kAlphabet[(v >> shift) & 63];
    // 19 groups of four are 76 characters, from 57 bytes. A picture of exactly 57 bytes therefore
    // ends with a line break.
    if (++groups % 19 == 0) text += "\r\n";
  }
  // One byte left gives two characters and "==", two bytes give three and "=". For "M" the indices
  // are 19 and 16, so "TQ==".
  if (std::size_t left = pictureBytes.size() - i) {
    unsigned v = static_cast<unsigned char>(pictureBytes[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(pictureBytes[i + 1]) << 8;
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  Json::Value body(Json::objectValue);
  body["image"] = text;
  return body.toStyledString();
}

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // Text that does not parse becomes a null value, in which WordsOf finds no blocks and returns an
  // empty list.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) return {};
  return root;
}

std::string CloudClient::IdentityUrl() const {
  return "https://iam." + m_server.cloudAccount().region +
         ".localhost:" + std::to_string(m_server.port()) + "/v3/auth/tokens";
}

std::string CloudClient::OcrUrl() const {
  return "https://ocr." + m_server.cloudAccount().region +
         ".localhost:" + std::to_string(m_server.port()) + "/v1.0/ocr/general-text";
}

HttpsReply CloudClient::RequestToken(const std::string& password) const {
  const LocalCloudAccount& account = m_server.cloudAccount();
  return HttpsPost(IdentityUrl(),
                   TokenRequestBody(account.userName, password, account.domainName, account.region),
                   {"Content-Type:application/json"}, m_server.caFile());
}

std::string CloudClient::Token() const {
  return RequestToken(m_server.cloudAccount().password).subjectToken;
}

HttpsReply CloudClient::Recognize(const std::string& token, const std::string& body) const {
  return HttpsPost(OcrUrl(), body, {"Content-Type:application/json", "X-Auth-Token:" + token},
                   m_server.caFile());
}

std::vector<std::string> WordsOf(const HttpsReply& reply) {
  std::vector<std::string> words;
  Json::Value root = ParseJson(reply.body);
  for (const Json::Value& block : root["result"]["words_block_list"]) {
    words.push_back(block["words"].asString());
  }
  return words;
}
