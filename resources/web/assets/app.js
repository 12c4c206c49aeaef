// The program's pages: one document routed by its path. The configuration comes from the
// program before this script runs; without it the page only says so and sends nothing.
(function () {
  'use strict';

  const app = document.getElementById('app');
  const config = window.__APP_CONFIG;

  function send(event, data) {
    if (config && window.chrome && window.chrome.webview) {
      window.chrome.webview.postMessage(JSON.stringify({ event: event, data: data }));
    }
  }

  function notice(text) {
    const box = document.createElement('div');
    box.className = 'notice';
    box.textContent = text;
    app.replaceChildren(box);
  }

  // Builds an element from a tag, attributes (a "text" member becomes its text) and children.
  function element(tag, attributes, children) {
    const node = document.createElement(tag);
    Object.entries(attributes || {}).forEach(function (entry) {
      if (entry[0] === 'text') node.textContent = entry[1];
      else node.setAttribute(entry[0], entry[1]);
    });
    (children || []).forEach(function (child) { node.appendChild(child); });
    return node;
  }

  function hosts() {
    const found = (window.TARNVEX_HOSTS || {})[config.env];
    if (!found) throw new Error('no service hosts for this environment');
    return found;
  }

  function pad(number) {
    return String(number).padStart(2, '0');
  }

  // The user centre's clock: the wall-clock time of UTC+8 as 14 digits, whatever the machine's zone.
  function timestamp() {
    const t = new Date(Date.now() + 8 * 3600 * 1000);
    return String(t.getUTCFullYear()) + pad(t.getUTCMonth() + 1) + pad(t.getUTCDate()) +
      pad(t.getUTCHours()) + pad(t.getUTCMinutes()) + pad(t.getUTCSeconds());
  }

  // Upper-case MD5 of the text's UTF-8 bytes (blueimp-md5 encodes strings as UTF-8).
  function md5Upper(text) {
    return window.md5(text).toUpperCase();
  }

  // The eight headers that name the application and the three that sign one body.
  function userCenterHeaders(body) {
    const appId = config.app_id;
    const deviceId = 'PC,PC,PC,PC,' + (config.device_id || '');
    const requestId = crypto.randomUUID();
    const time = timestamp();
    const inner = md5Upper(['1', '1.0.1', appId, time, requestId, deviceId, config.secretKey].join('+'));
    return {
      'Content-Type': 'application/json; charset=UTF-8',
      protocol_version: '1',
      sdk_version: '1.0.1',
      sdk_platform: 'PC',
      app_id: appId,
      channel_id: appId,
      sub_channel_id: appId,
      device_id: deviceId,
      request_id: requestId,
      timestamp: time,
      sign: md5Upper(body + '+' + inner + '+' + config.secretKey)
    };
  }

  // POSTs the object to the user centre, signed; resolves with {status, answer} where the
  // answer is the parsed body, or null when it is not JSON.
  function userCenterPost(path, value) {
    return Promise.resolve().then(function () {
      const body = JSON.stringify(value);
      return fetch(hosts().usercenter + path, {
        method: 'POST', headers: userCenterHeaders(body), body: body
      });
    }).then(readAnswer);
  }

  // POSTs the object to the business API with its common headers; the user's sign authorises it.
  function bizPost(path, value) {
    const headers = {
      Channel: config.channel || 'official',
      Platform: '4',
      AppVersion: config.appVersion,
      'Content-Type': 'application/json'
    };
    if (config.uid) headers.Uid = config.uid;
    if (config.sign) headers.Authorization = config.sign;
    return Promise.resolve().then(function () {
      return fetch(hosts().biz + path, {
        method: 'POST', headers: headers, body: JSON.stringify(value)
      });
    }).then(readAnswer);
  }

  function readAnswer(response) {
    return response.text().then(function (text) {
      let answer = null;
      try { answer = JSON.parse(text); } catch (error) { answer = null; }
      return { status: response.status, answer: answer };
    });
  }

  // Numbers that the user centre takes as JSON integers.
  function appNumber() {
    return Number(config.app_id);
  }

  const routes = {};

  window.tarnvexPages = {
    app: app, config: config, send: send, notice: notice, element: element, routes: routes,
    userCenterPost: userCenterPost, bizPost: bizPost, appNumber: appNumber
  };

  window.addEventListener('DOMContentLoaded', function () {
    if (!config) {
      notice('no configuration');
      return;
    }
    const route = routes[location.pathname.replace(/\/+$/, '') || '/'];
    if (route) {
      route();
    } else {
      notice('not found');
    }
  });
})();
