/*
 * Loads the account file in one go, parses it as JSON and copies four required text members into
 * the caller's structure as wide strings. The first problem met ends the reading with a message
 * naming the file.
 */
#include "cli/credentials_file.h"

#include <json/json.h>

#include <fstream>
#include <sstream>

#include "kit/win/encoding.h"

bool ReadCredentialsFile(const std::string& path, CloudCredentials& credentials,
                         std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Inserting an empty buffer sets the stream's fail bit, so an empty file is reported as
  // unreadable too.
  if (!in || !(text << in.rdbuf())) {
    error = "cannot read the credentials file " + path;
    return false;
  }
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::istringstream source(text.str());
  if (!Json::parseFromStream(builder, source, &root, nullptr) || !root.isObject()) {
    error = "the credentials file " + path + " is not a JSON object";
    return false;
  }
  const std::pair<const char*, std::wstring*> fields[] = {
      {"hwusername", &credentials.userName},
      {"hwpassword", &credentials.password},
      {"hwdomainname", &credentials.domainName},
      {"hwregion", &credentials.region},
  };
  for (const auto& [name, value] : fields) {
    // Looking up a missing member yields a null value, which the string test then refuses. Fields
    // copied before a refusal stay in credentials.
    const Json::Value& field = root[name];
    if (!field.isString() || field.asString().empty()) {
      error = std::string("the credentials file ") + path + " has no " + name;
      return false;
    }
    *value = Utf8ToWide(field.asString());
  }
  return true;
}
