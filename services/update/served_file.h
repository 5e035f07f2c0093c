#pragma once
// Installer files offered for download: safe names, their digests, and streaming them out.
#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>

// A plain file name: 1 to 100 letters, digits, ".", "_" or "-", not beginning with ".".
// Such a name never leaves its folder and needs no escaping in a URL.
bool IsPlainFileName(const std::string& name);
// The MD5 digest of the file as 32 lower-case hexadecimal digits, or nothing when it cannot be
// read.
std::optional<std::string> FileMd5Hex(const std::filesystem::path& path);
// Streams the file as the body (with its length, so clients can show progress), or the one range
// of it the request asks for (206); several ranges get the whole file (200); 404 when it is not a
// readable regular file, 416 when the range starts past its end.
void ServeFile(const httplib::Request& req, httplib::Response& res,
               const std::filesystem::path& path);
