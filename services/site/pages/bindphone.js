// The bind-phone page: gives the account of a new QQ/WeChat identity a mobile number.
(function () {
  "use strict";
  var page = window.PelornPage;

  document.addEventListener("DOMContentLoaded", function () {
    var form = document.getElementById("bind-form");
    var mobile = document.getElementById("mobile");
    var password = document.getElementById("password");
    var submit = document.getElementById("submit");
    var message = document.getElementById("message");
    var userid = page.pathValue("uid");

    document.getElementById("cancel").addEventListener("click", function () {
      page.call("registerlogin", "bindcellphoneclosewnd");
    });

    form.addEventListener("submit", function (event) {
      event.preventDefault();
      if (!/^1[3-9]\d{9}$/.test(mobile.value)) {
        page.showMessage(message, "请输入正确的11位手机号");
        return;
      }
      if (password.value.length < 6) {
        page.showMessage(message, "密码至少6位");
        return;
      }
      submit.disabled = true;
      page.showMessage(message, "正在绑定…", true);
      page.postJson("/api/v3/user/bindphone",
                    { userid: userid, mobile: mobile.value, password: password.value })
          .then(function (reply) {
            submit.disabled = false;
            if (reply.code !== "200" || !reply.data) {
              page.showMessage(message, reply.msg || "绑定失败，请稍后再试");
              return;
            }
            var handed = page.call("registerlogin", "bindcellphone", JSON.stringify(reply.data));
            page.showMessage(message, handed ? "绑定成功" : "绑定成功，但只有在客户端中才能完成登录",
                             handed);
          });
    });
  });
})();
