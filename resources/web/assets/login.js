// The login page ("/"): a phone number and its code signed in at the user centre.
(function () {
  'use strict';

  const pages = window.tarnvexPages;
  const failure = '登录失败，请稍后重试';

  function show() {
    const el = pages.element;
    const phone = el('input', { id: 'phone', type: 'tel', maxlength: '11', placeholder: '请输入手机号' });
    const code = el('input', { id: 'code', type: 'text', maxlength: '6', placeholder: '请输入验证码' });
    const message = el('div', { id: 'message', class: 'message' });
    const button = el('button', { id: 'login', class: 'primary', text: '登录' });
    const close = el('button', { id: 'close', class: 'close', title: '关闭', text: '×' });
    close.addEventListener('click', function () { pages.send('closeWindow'); });

    function fail() {
      message.textContent = failure;
      pages.send('loginFailed', failure);
    }

    button.addEventListener('click', function () {
      const config = pages.config;
      message.textContent = '';
      button.disabled = true;
      pages.userCenterPost('/user/login', {
        auth: code.value.trim(),
        channelId: pages.appNumber(),
        deviceId: 'PC,PC,PC,PC,' + (config.device_id || ''),
        gameId: pages.appNumber(),
        loginMode: 'username',
        subChannelId: pages.appNumber(),
        userName: phone.value.trim()
      }).then(function (result) {
        const answer = result.answer;
        const data = answer && answer.data;
        if (answer && answer.code === 200 && data && typeof data === 'object' && !Array.isArray(data)) {
          pages.send('loginSucceeded', data);
        } else {
          fail();
        }
      }).catch(fail).finally(function () { button.disabled = false; });
    });

    pages.app.replaceChildren(el('div', { class: 'page login' }, [
      close,
      el('h1', { text: '手机号登录' }),
      phone, code, button, message
    ]));
  }

  pages.routes['/'] = show;
})();
