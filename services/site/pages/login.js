// The sign-in and registration page of the client's login window.
(function () {
  "use strict";
  var page = window.PelornPage;

  document.addEventListener("DOMContentLoaded", function () {
    var form = document.getElementById("account-form");
    var mobile = document.getElementById("mobile");
    var password = document.getElementById("password");
    var nickname = document.getElementById("nickname");
    var nicknameField = document.getElementById("nickname-field");
    var remember = document.getElementById("remember");
    var submit = document.getElementById("submit");
    var message = document.getElementById("message");
    var tabLogin = document.getElementById("tab-login");
    var tabRegister = document.getElementById("tab-register");
    var registering = false;

    function thirdPageUrl(kind) {
      return window.location.origin + "/index/account/" + kind + "/pro/ocr/ver/" +
          encodeURIComponent(page.pathValue("ver")) + "/channel/" +
          encodeURIComponent(page.pathValue("channel"));
    }

    function setMode(register) {
      registering = register;
      tabLogin.classList.toggle("active", !register);
      tabRegister.classList.toggle("active", register);
      nicknameField.hidden = !register;
      password.autocomplete = register ? "new-password" : "current-password";
      submit.textContent = register ? "注册并登录" : "登录";
      page.showMessage(message, "");
    }

    function check() {
      if (!/^1[3-9]\d{9}$/.test(mobile.value)) return "请输入正确的11位手机号";
      if (password.value.length < 6) return "密码至少6位";
      return "";
    }

    tabLogin.addEventListener("click", function () { setMode(false); });
    tabRegister.addEventListener("click", function () { setMode(true); });

    remember.addEventListener("change", function () {
      page.call("registerlogin", "autologinchk", remember.checked ? "1" : "0");
    });

    form.addEventListener("submit", function (event) {
      event.preventDefault();
      var problem = check();
      if (problem) {
        page.showMessage(message, problem);
        return;
      }
      var body = { mobile: mobile.value, password: password.value };
      if (registering) body.nickname = nickname.value;
      submit.disabled = true;
      page.showMessage(message, registering ? "正在注册…" : "正在登录…", true);
      page.postJson(registering ? "/api/v3/user/register" : "/api/v3/user/mobilelogin", body)
          .then(function (reply) {
            submit.disabled = false;
            if (reply.code !== "200" || !reply.data) {
              page.showMessage(message, reply.msg || "登录失败，请稍后再试");
              return;
            }
            page.call("registerlogin", "autologinchk", remember.checked ? "1" : "0");
            if (page.call("registerlogin", "moblielogin", JSON.stringify(reply.data))) {
              page.showMessage(message, "登录成功", true);
            } else {
              page.showMessage(message, "登录成功，但只有在客户端中才能完成登录");
            }
          });
    });

    document.getElementById("qq-login").addEventListener("click", function () {
      if (!page.call("registerlogin", "qqloginshow", thirdPageUrl("qqlogin"))) {
        window.location.href = thirdPageUrl("qqlogin");
      }
    });
    document.getElementById("wechat-login").addEventListener("click", function () {
      if (!page.call("registerlogin", "wechatloginshow", thirdPageUrl("wechatlogin"))) {
        window.location.href = thirdPageUrl("wechatlogin");
      }
    });
  });
})();
