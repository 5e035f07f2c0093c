#pragma once
// The cloud account file the recogniser signs in with: a JSON object with "hwusername",
// "hwpassword", "hwdomainname" and "hwregion" (the form the local server writes).
#include <string>

struct CloudCredentials {
  std::wstring userName;
  std::wstring password;
  std::wstring domainName;
  std::wstring region;
};

// False with a one-line reason (never holding the password) when the file is unusable.
bool ReadCredentialsFile(const std::string& path, CloudCredentials& credentials,
                         std::string& error);
