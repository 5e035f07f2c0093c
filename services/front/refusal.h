#pragma once
// The whole answer sent when the connection handling refuses a request before the HTTP library
// sees it; the connection closes after it.
#include <string>

std::string RefusalAnswer(int status);
