#pragma once
// The product icon (PNG bytes), rendered from PelornOCR.svg at build time.
#include <string>

std::string ProductIconPng();
