// Url mode checks the address it actually connects to, so neither a redirect nor a name can
// lead it somewhere its check refuses.
#include "services/recognition/picture_fetch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>

#include <chrono>
#include <thread>

namespace {

// Anything but IPv4 gives -1, which matches no real port, so the check below refuses it.
int PortOf(const sockaddr* address) {
  return address->sa_family == AF_INET
             ? ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port)
             : -1;
}

TEST(PictureFetchTest, RedirectToARefusedAddressIsForbidden) {
  httplib::Server allowed;
  httplib::Server refused;
  // Both servers are on the same address and differ only in port, so the check must look at the
  // port. Binding before the handlers are set makes the number known to the redirects.
  int refusedPort = refused.bind_to_any_port("127.0.0.1");
  int allowedPort = allowed.bind_to_any_port("127.0.0.1");
  allowed.Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("picture", "image/png");
  });
  allowed.Get("/moved.png", [refusedPort](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:" + std::to_string(refusedPort) + "/picture.png");
  });
  // The same target under a name, which must be resolved first: the check has to be made on the
  // resulting address.
  allowed.Get("/by-name.png", [refusedPort](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://localhost:" + std::to_string(refusedPort) + "/picture.png");
  });
  bool refusedReached = false;
  refused.Get("/picture.png", [&refusedReached](const httplib::Request&, httplib::Response& res) {
    refusedReached = true;
    res.set_content("secret", "image/png");
  });
  // A jthread joins when destroyed, so the test can only end once both servers have been stopped.
  std::jthread allowedThread([&allowed] { allowed.listen_after_bind(); });
  std::jthread refusedThread([&refused] { refused.listen_after_bind(); });
  // stop() before a loop runs is lost, and the thread would then serve for ever.
  while (!allowed.is_running() || !refused.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  AddressCheck onlyAllowedPort = [allowedPort](const sockaddr* address) {
    return PortOf(address) == allowedPort;
  };
  std::string start = "http://127.0.0.1:" + std::to_string(allowedPort);
  // The direct fetch comes first to show that the check lets the allowed server through; otherwise
  // a fetch that forbids everything would pass the redirect cases.
  FetchedPicture direct = FetchPicture(start + "/picture.png", {}, 1024, onlyAllowedPort);
  EXPECT_EQ(direct.status, FetchStatus::kFetched);
  EXPECT_EQ(direct.bytes, "picture");
  for (const char* path : {"/moved.png", "/by-name.png"}) {
    FetchedPicture moved = FetchPicture(start + path, {}, 1024, onlyAllowedPort);
    EXPECT_EQ(moved.status, FetchStatus::kForbidden) << path;
    EXPECT_TRUE(moved.bytes.empty()) << path;
  }
  // The status alone would not show whether the refused server was contacted before the fetch gave
  // up.
  EXPECT_FALSE(refusedReached);
  allowed.stop();
  refused.stop();
}

}  // namespace
