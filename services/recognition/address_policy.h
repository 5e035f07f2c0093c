#pragma once
// Which addresses url mode may connect to: by default only public ones, so a request cannot make
// the server reach this machine's own services or the local network.
#include <sys/socket.h>

// False for loopback, link-local, private, shared, multicast and unspecified addresses (IPv4,
// IPv6 and IPv4 inside IPv6).
bool IsPublicAddress(const sockaddr* address);
