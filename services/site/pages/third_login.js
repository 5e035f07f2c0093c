// The simulated QQ and WeChat sign-in pages. A known identity signs in ("thirdlogin"); a new one
// first gets a mobile number in the bind-phone window.
(function () {
  "use strict";
  var page = window.PelornPage;

  var kinds = {
    qq: { login: "qqlogin", close: "qqclosewnd", bind: "bindcellphoneshowqq",
          pattern: /^[1-9]\d{4,10}$/, wrongId: "请输入正确的QQ号" },
    wechat: { login: "wechatlogin", close: "wechatclosewnd", bind: "bindcellphoneshowwx",
              pattern: /^[A-Za-z][A-Za-z0-9_-]{5,19}$/, wrongId: "请输入正确的微信号（字母开头，6到20位）" }
  };

  // A decorative pattern in place of a real code to scan.
  function drawQr(box) {
    var seed = 7;
    for (var i = 0; i < 21 * 21; i++) {
      var x = i % 21, y = Math.floor(i / 21);
      var finder = (x < 7 || x > 13) && y < 7 || x < 7 && y > 13;
      var on;
      if (finder) {
        var fx = x > 13 ? x - 14 : x, fy = y > 13 ? y - 14 : y;
        on = fx === 0 || fx === 6 || fy === 0 || fy === 6 || (fx > 1 && fx < 5 && fy > 1 && fy < 5);
      } else {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        on = (seed >> 16) % 2 === 1;
      }
      var cell = document.createElement("span");
      if (on) cell.className = "on";
      box.appendChild(cell);
    }
  }

  document.addEventListener("DOMContentLoaded", function () {
    var provider = document.body.getAttribute("data-provider");
    var kind = kinds[provider];
    var form = document.getElementById("third-form");
    var openid = document.getElementById("openid");
    var password = document.getElementById("password");
    var submit = document.getElementById("submit");
    var message = document.getElementById("message");
    var qr = document.getElementById("qr");
    if (qr) drawQr(qr);

    document.getElementById("cancel").addEventListener("click", function () {
      if (!page.call("thirdlogin", kind.close)) window.history.back();
    });

    form.addEventListener("submit", function (event) {
      event.preventDefault();
      if (!kind.pattern.test(openid.value)) {
        page.showMessage(message, kind.wrongId);
        return;
      }
      if (password.value.length < 6) {
        page.showMessage(message, "密码至少6位");
        return;
      }
      submit.disabled = true;
      page.showMessage(message, "正在登录…", true);
      page.postJson("/api/v3/user/thirdlogin",
                    { provider: provider, openid: openid.value, password: password.value })
          .then(function (reply) {
            submit.disabled = false;
            var handed;
            if (reply.code === "200" && reply.data) {
              handed = page.call("thirdlogin", kind.login, JSON.stringify(reply.data));
            } else if (reply.code === "428" && reply.userid) {
              handed = page.call("registerlogin", kind.bind, reply.userid);
            } else {
              page.showMessage(message, reply.msg || "登录失败，请稍后再试");
              return;
            }
            page.showMessage(message, handed ? "授权成功" : "授权成功，但只有在客户端中才能继续",
                             handed);
          });
    });
  });
})();
