// The help page ("/help"): a few answers, links to outside pages and the feedback form,
// which the program sends on with its logs. "query" in the configuration preselects the form.
(function () {
  'use strict';

  const pages = window.tarnvexPages;

  // Numbers shared with the program; the second member is the page's own name.
  const PROBLEM_TYPES = [
    [1, 'AccExperience', '加速体验'], [2, 'MissingGame', '缺少游戏/区服'], [3, 'Recharge', '充值和会员'],
    [4, 'AccountAbnormal', '账号异常'], [5, 'Suggestion', '建议反馈'], [6, 'Other', '其他问题']
  ];
  const QUESTION_TYPES = [
    [1, 'GameStutter', '游戏卡顿'], [2, 'AccUnstable', '加速不稳定'], [3, 'CannotEnterGame', '无法进去游戏'],
    [4, 'GameCannotDownloadUpdate', '游戏无法下载更新'], [5, 'GameDelayHigh', '游戏延迟高'], [6, 'Other', '其他问题']
  ];
  const FEEDBACK_INLET_TAB = 1;
  const CONTACT_PHONE = 3;

  const ANSWERS = [
    ['加速后游戏仍然卡顿怎么办？', '请先在区服选择中换一个离你更近的区服，再重新加速。'],
    ['为什么找不到我的游戏？', '可以在下方反馈“缺少游戏/区服”，我们会尽快加入。'],
    ['如何停止加速？', '在加速详情页点击“停止加速”，退出程序时也会自动停止。']
  ];
  const LINKS = [
    ['使用指南', 'https://www.tarnvex.com/guide'],
    ['常见问题', 'https://www.tarnvex.com/faq']
  ];

  function select(id, types, chosen) {
    const el = pages.element;
    const box = el('select', { id: id });
    types.forEach(function (type) {
      const option = el('option', { value: String(type[0]), 'data-name': type[1], text: type[2] });
      if (type[0] === chosen) option.selected = true;
      box.appendChild(option);
    });
    return box;
  }

  function show() {
    const el = pages.element;
    const query = pages.config.query || {};
    const close = el('button', { id: 'close', class: 'close', title: '关闭', text: '×' });
    close.addEventListener('click', function () { pages.send('closeWindow'); });

    const answers = ANSWERS.map(function (entry) {
      return el('details', { class: 'answer' }, [el('summary', { text: entry[0] }), el('p', { text: entry[1] })]);
    });
    const links = LINKS.map(function (entry) {
      const link = el('a', { href: '#', class: 'outer', 'data-url': entry[1], text: entry[0] });
      link.addEventListener('click', function (event) {
        event.preventDefault();
        pages.send('openOuterBrowser', { url: entry[1] });
      });
      return link;
    });

    const problem = select('problem-type', PROBLEM_TYPES, query.helpFeedbackProblemType);
    const question = select('question-type', QUESTION_TYPES, query.helpQuestionType);
    const description = el('textarea', { id: 'description', maxlength: '500', placeholder: '请描述遇到的问题' });
    description.value = query.helpDescription || '';
    const phone = el('input', { id: 'phone', type: 'tel', maxlength: '20', placeholder: '手机号' });
    const submit = el('button', { id: 'submit', class: 'primary', text: '提交' });
    const status = el('div', { id: 'status', class: 'message' });
    submit.addEventListener('click', function () {
      const form = {
        feedbackProblemType: Number(problem.value),
        questionType: Number(question.value),
        description: description.value,
        phone: phone.value.trim(),
        feedbackInlet: FEEDBACK_INLET_TAB,
        contactInformationType: CONTACT_PHONE,
        imageVideoUrls: []
      };
      pages.send('userFeedBackAdd', form);
      pages.send('report', {
        name: 'HelpFeedbackSubmitClick',
        params: { problem_type: form.feedbackProblemType, question_type: form.questionType }
      });
      status.textContent = '已提交';
    });

    pages.app.replaceChildren(el('div', { class: 'page help' }, [
      close,
      el('h2', { text: '常见问题' }),
      el('div', { class: 'answers' }, answers),
      el('div', { class: 'links' }, links),
      el('h2', { text: '问题反馈' }),
      el('form', { id: 'feedback', onsubmit: 'return false' }, [
        el('label', { text: '问题类型' }), problem,
        el('label', { text: '具体问题' }), question,
        description, phone, submit, status
      ])
    ]));
  }

  pages.routes['/help'] = show;
})();
