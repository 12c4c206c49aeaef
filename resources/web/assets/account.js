// The account page ("/account-settings"): the signed-in user as the user centre knows it.
(function () {
  'use strict';

  const pages = window.tarnvexPages;

  function show() {
    const el = pages.element;
    const config = pages.config;
    const name = el('div', { id: 'nickname', class: 'name' });
    const uid = el('div', { id: 'uid', class: 'detail', text: 'UID ' + (config.uid || '') });
    const phone = el('div', { id: 'phone', class: 'detail' });
    const avatar = el('img', { id: 'avatar', class: 'avatar', alt: '' });
    const nickname = el('input', { id: 'nickname-input', type: 'text', maxlength: '20', placeholder: '新昵称' });
    const message = el('div', { id: 'message', class: 'message' });
    const save = el('button', { id: 'save', class: 'primary', text: '保存昵称' });
    const logout = el('button', { id: 'logout', class: 'secondary', text: '退出登录' });
    const close = el('button', { id: 'close', class: 'close', title: '关闭', text: '×' });

    close.addEventListener('click', function () { pages.send('closeWindow'); });
    logout.addEventListener('click', function () { pages.send('logout'); });
    save.addEventListener('click', function () {
      pages.send('updateUserInfo', { nickname: nickname.value.trim() });
    });

    pages.app.replaceChildren(el('div', { class: 'page account' }, [
      close,
      el('h1', { text: '账号设置' }),
      el('div', { class: 'user' }, [avatar, el('div', {}, [name, uid, phone])]),
      nickname, save, logout, message
    ]));

    pages.send('report', { name: 'PageView', params: { page_name: 'AccountSettings' } });

    pages.userCenterPost('/userCenterApi/getUserInfoByUid', {
      businessId: pages.appNumber(),
      uid: config.uid || ''
    }).then(function (result) {
      const answer = result.answer;
      if (result.status === 401 || (answer && answer.code === 401)) {
        message.textContent = '登录已失效，请重新登录';
        pages.send('loginFailed', message.textContent);
        return;
      }
      const user = answer && answer.code === 200 ? answer.data : null;
      if (!user || typeof user !== 'object') {
        message.textContent = '获取用户信息失败';
        return;
      }
      name.textContent = user.nickname || '';
      phone.textContent = user.phone || '';
      if (user.portraiturl) avatar.src = user.portraiturl;
    }).catch(function () {
      message.textContent = '获取用户信息失败';
    });
  }

  pages.routes['/account-settings'] = show;
})();
