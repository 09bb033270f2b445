// KaTeX with its stylesheet and fonts: the one module the page loads on
// demand, in a chunk of its own, when the first formula is drawn.
import 'katex/dist/katex.min.css';

export { default as katex } from 'katex';
