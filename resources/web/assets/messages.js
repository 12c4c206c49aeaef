// The message centre ("/message-manage"): the user's messages from the business API,
// opened (and so read) and deleted there. After every load it tells the program whether
// anything is unread; the program's mark-all button asks to read everything.
(function () {
  'use strict';

  const pages = window.tarnvexPages;
  const UNREAD = 1;

  function show() {
    const el = pages.element;
    const list = el('ul', { id: 'messages', class: 'messages' });
    const message = el('div', { id: 'message', class: 'message' });
    const close = el('button', { id: 'close', class: 'close', title: '关闭', text: '×' });
    close.addEventListener('click', function () { pages.send('closeWindow'); });
    let shown = [];

    function change(path, ids) {
      if (ids.length === 0) return;
      pages.bizPost(path, { ids: ids }).then(load);
    }

    function row(item) {
      const unread = item.readStatus === UNREAD;
      const title = el('div', { class: 'title' + (unread ? ' unread' : ''), text: item.msgTitle || '' });
      const body = el('div', { class: 'body', text: item.msgContent || '' });
      body.hidden = true;
      const remove = el('button', { class: 'delete', title: '删除', text: '删除' });
      const entry = el('li', { 'data-id': String(item.id) }, [title, remove, body]);
      title.addEventListener('click', function () {
        body.hidden = !body.hidden;
        if (unread) change('/api/msg/read', [item.id]);
      });
      remove.addEventListener('click', function () { change('/api/msg/delete', [item.id]); });
      return entry;
    }

    function load() {
      pages.bizPost('/api/msg/msgSlotList').then(function (result) {
        const answer = result.answer;
        if (!answer || answer.code !== 200 || !Array.isArray(answer.data)) {
          message.textContent = '消息加载失败';
          return;
        }
        shown = answer.data;
        message.textContent = shown.length === 0 ? '暂无消息' : '';
        list.replaceChildren.apply(list, shown.map(row));
        pages.send('msgReadStatus', {
          hasUnreadMsg: shown.some(function (item) { return item.readStatus === UNREAD; })
        });
      });
    }

    if (window.chrome && window.chrome.webview) {
      window.chrome.webview.addEventListener('message', function (event) {
        let text = null;
        try { text = JSON.parse(event.data); } catch (error) { return; }
        if (text && text.event === 'msgAllReadClicked') {
          change('/api/msg/read', shown.filter(function (item) { return item.readStatus === UNREAD; })
            .map(function (item) { return item.id; }));
        }
      });
    }

    pages.app.replaceChildren(el('div', { class: 'page messages-page' }, [
      close, el('h1', { text: '我的消息' }), list, message
    ]));
    load();
  }

  pages.routes['/message-manage'] = show;
})();
