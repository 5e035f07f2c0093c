#pragma once
// Owning handles for libcurl's easy handles and header lists.
#include <curl/curl.h>

#include <memory>

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

inline CurlHandle NewCurlHandle() { return CurlHandle(curl_easy_init(), &curl_easy_cleanup); }
