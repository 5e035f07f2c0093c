#pragma once
// What an engine of a real server reads in pictures.
#include <filesystem>
#include <string>
#include <vector>

using ReadLines = std::vector<std::string>;

// The lines a real server with the engine ("ppocr" or "tesseract") answers for each picture
// file's bytes, two requests at a time (as many as the server has engines on CI's machine);
// a failed request is noted as a test failure and reads nothing.
std::vector<ReadLines> ReadByServer(const std::string& engine,
                                    const std::vector<std::string>& pictures);

