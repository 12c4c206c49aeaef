// The program's pages: one document routed by its path. The configuration comes from the
// program before this script runs; without it the page only says so and sends nothing.
(function () {
  'use strict';

  const app = document.getElementById('app');

  function send(event, data) {
    if (window.chrome && window.chrome.webview) {
      window.chrome.webview.postMessage(JSON.stringify({ event: event, data: data }));
    }
  }

  function notice(text) {
    const box = document.createElement('div');
    box.className = 'notice';
    box.textContent = text;
    app.replaceChildren(box);
  }

  const routes = {};

  window.tarnvexPages = { app: app, send: send, notice: notice, routes: routes };

  window.addEventListener('DOMContentLoaded', function () {
    if (!window.__APP_CONFIG) {
      notice('no configuration');
      return;
    }
    const route = routes[location.pathname.replace(/\/+$/, '') || '/'];
    if (route) {
      route(window.__APP_CONFIG);
    } else {
      notice('not found');
    }
  });
})();
