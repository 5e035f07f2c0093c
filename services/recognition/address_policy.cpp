/*
 * Tells from the raw bytes of a socket address whether it lies outside the reserved ranges. IPv4
 * is compared with a table of prefixes; IPv6 in the mapped or NAT64 form has its last four bytes
 * put through that same table, and other IPv6 is judged by its leading bytes. An address of
 * another family counts as not public.
 */
#include "services/recognition/address_policy.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace {

bool IsPublicV4(std::uint32_t a) {
  struct Range {
    std::uint32_t network;
    int bits;
  };
  static constexpr Range kReserved[] = {
      {0x00000000, 8},   // "this" network
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // shared (carrier-grade NAT)
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local
      {0xAC100000, 12},  // private
      {0xC0000000, 24},  // protocol assignments
      {0xC0A80000, 16},  // private
      {0xC6120000, 15},  // benchmarking
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved and broadcast
  };
  for (const Range& range : kReserved) {
    std::uint32_t mask = ~std::uint32_t{0} << (32 - range.bits);
    if ((a & mask) == range.network) return false;
  }
  return true;
}

std::uint32_t V4At(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool IsPublicV6(const std::uint8_t* b) {
  static constexpr std::uint8_t kMappedV4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr std::uint8_t kNat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr std::uint8_t kZero[12] = {};
  if (std::memcmp(b, kMappedV4, 12) == 0 || std::memcmp(b, kNat64, 12) == 0) {
    return IsPublicV4(V4At(b + 12));
  }
  if (std::memcmp(b, kZero, 12) == 0) return false;  // unspecified, loopback, IPv4-compatible
  if ((b[0] & 0xFE) == 0xFC) return false;           // unique local
  // Only the top two bits of the second byte count, so fe80 up to febf match.
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // link-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;  // site-local
  if (b[0] == 0xFF) return false;                           // multicast
  return true;
}

}  // namespace

bool IsPublicAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    // The table is in host byte order, the socket address in network order.
    return IsPublicV4(ntohl(v4->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IsPublicV6(v6->sin6_addr.s6_addr);
  }
  return false;
}
