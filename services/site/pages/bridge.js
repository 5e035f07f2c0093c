// The client binds the script function wkaction into its web windows. In a normal browser it is
// absent: the pages then say so instead of failing silently.
(function () {
  "use strict";

  function hasBridge() {
    return typeof window.wkaction === "function";
  }

  function updateNote() {
    var note = document.getElementById("bridge-note");
    if (note) note.hidden = hasBridge();
  }

  // Calls wkaction(category, action[, value]); false when the page is not inside the client.
  function call(category, action, value) {
    if (!hasBridge()) {
      updateNote();
      return false;
    }
    if (value === undefined) {
      window.wkaction(category, action);
    } else {
      window.wkaction(category, action, value);
    }
    return true;
  }

  // The values in the page's address: /.../ver/<v>/channel/<c>[/uid/<u>].
  function pathValue(name) {
    var parts = window.location.pathname.split("/");
    for (var i = 0; i + 1 < parts.length; i++) {
      if (parts[i] === name) return decodeURIComponent(parts[i + 1]);
    }
    return "";
  }

  // POSTs body as JSON; answers the service's reply object, or a local failure in its form.
  function postJson(path, body) {
    return fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body)
    }).then(function (response) {
      return response.json();
    }).catch(function () {
      return { code: "0", msg: "网络异常，请稍后再试" };
    });
  }

  function showMessage(element, text, isInfo) {
    element.textContent = text;
    element.classList.toggle("info", !!isInfo);
  }

  window.PelornPage = {
    call: call,
    pathValue: pathValue,
    postJson: postJson,
    showMessage: showMessage
  };

  document.addEventListener("DOMContentLoaded", updateNote);
  window.addEventListener("load", function () {
    updateNote();
    window.setTimeout(updateNote, 500);
  });
})();
