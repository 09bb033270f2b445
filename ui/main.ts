// Page entry. The application root arrives with the window work.
const target = document.getElementById('app');
if (!target) throw new Error('找不到挂载节点 #app');
target.textContent = '正在加载…';
