#pragma once
// Random secrets and comparisons that do not leak through timing.
#include <cstddef>
#include <string>
#include <string_view>

// byteCount random bytes from the system's generator, as lower-case hexadecimal.
// Throws std::runtime_error when the generator fails.
std::string RandomHex(std::size_t byteCount);
// SHA-256 of text (32 raw bytes).
std::string Sha256(std::string_view text);
// Equality in time independent of where the texts differ and of their lengths.
bool SecretsEqual(std::string_view a, std::string_view b);
