// Under WebDriver (the window started with --automation), end-to-end tests
// call the host through the page's own invoke, not a copy of it. The entry
// adds no power: the host's message handler is already reachable from page
// script, and navigator.webdriver is only true in an automated view.
import { invoke, listen } from './transport';
import * as shell from './shellServices';

export function exposeForAutomation(target: Window = window): void {
  if (!target.navigator?.webdriver) return;
  Object.defineProperty(target, '__quirevaleAutomation', {
    value: Object.freeze({ invoke, listen, shell }),
    writable: false,
    configurable: false,
  });
}
