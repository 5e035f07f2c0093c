#pragma once
// The reply envelope of the product's account and update services: {"code": "200", "data": {...}}
// when accepted, {"code": "<other>", "msg": "..."} when not. Handlers run guarded, so a failure
// inside becomes a "500" reply with a line on standard error instead of leaking its text.
#include <httplib.h>
#include <json/json.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "services/front/json_reply.h"

inline void ReplyAccepted(httplib::Response& res, const Json::Value& data) {
  Json::Value body(Json::objectValue);
  body["code"] = "200";
  body["data"] = data;
  ReplyJson(res, 200, body);
}

// status is both the HTTP status and the text of "code".
inline void ReplyRejected(httplib::Response& res, int status, const std::string& message) {
  Json::Value body(Json::objectValue);
  body["code"] = std::to_string(status);
  body["msg"] = message;
  ReplyJson(res, status, body);
}

template <typename Handler>
httplib::Server::Handler Guarded(const char* what, Handler handler) {
  return [what, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    try {
      handler(req, res);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", what, error.what());
      ReplyRejected(res, 500, "服务暂时不可用，请稍后再试");
    }
  };
}
