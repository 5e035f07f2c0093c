#pragma once
// Downloads a picture named by address, as the recognition service's "url" mode does.
#include <sys/socket.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

enum class FetchStatus { kFetched, kFailed, kTooLarge, kForbidden };

struct FetchedPicture {
  FetchStatus status = FetchStatus::kFailed;
  std::string bytes;
};

// Whether url mode may connect to an address.
using AddressCheck = std::function<bool(const sockaddr*)>;

// GET over http or https only (redirects too), at most maxBytes, within 10 seconds, connecting
// directly (no proxy). Every address connected to, after redirects and name look-ups, must pass
// mayConnect (kForbidden otherwise). Addresses of this machine's own names (localhost,
// *.localhost, 127.0.0.1) are checked against caFile, others against the system's trust store.
FetchedPicture FetchPicture(const std::string& url, const std::filesystem::path& caFile,
                            std::size_t maxBytes, const AddressCheck& mayConnect);
