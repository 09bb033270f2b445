// The app's icon names and the line drawings they map to.
import type { Component } from 'svelte';
import TextAlignCenterIcon from '@lucide/svelte/icons/text-align-center';
import TextAlignStartIcon from '@lucide/svelte/icons/text-align-start';
import TextAlignEndIcon from '@lucide/svelte/icons/text-align-end';
import ArrowDownIcon from '@lucide/svelte/icons/arrow-down';
import ArrowUpIcon from '@lucide/svelte/icons/arrow-up';
import ArrowUpRightIcon from '@lucide/svelte/icons/arrow-up-right';
import BoldIcon from '@lucide/svelte/icons/bold';
import CaseSensitiveIcon from '@lucide/svelte/icons/case-sensitive';
import CheckIcon from '@lucide/svelte/icons/check';
import ChevronDownIcon from '@lucide/svelte/icons/chevron-down';
import ChevronRightIcon from '@lucide/svelte/icons/chevron-right';
import CircleAlertIcon from '@lucide/svelte/icons/circle-alert';
import CodeIcon from '@lucide/svelte/icons/code';
import CodeXmlIcon from '@lucide/svelte/icons/code-xml';
import Columns3Icon from '@lucide/svelte/icons/columns-3';
import CopyIcon from '@lucide/svelte/icons/copy';
import DownloadIcon from '@lucide/svelte/icons/download';
import EraserIcon from '@lucide/svelte/icons/eraser';
import ExpandIcon from '@lucide/svelte/icons/expand';
import ExternalLinkIcon from '@lucide/svelte/icons/external-link';
import FilePlusIcon from '@lucide/svelte/icons/file-plus';
import FileTextIcon from '@lucide/svelte/icons/file-text';
import FolderOpenIcon from '@lucide/svelte/icons/folder-open';
import GitBranchIcon from '@lucide/svelte/icons/git-branch';
import GitCommitHorizontalIcon from '@lucide/svelte/icons/git-commit-horizontal';
import Heading1Icon from '@lucide/svelte/icons/heading-1';
import Heading2Icon from '@lucide/svelte/icons/heading-2';
import Heading3Icon from '@lucide/svelte/icons/heading-3';
import HighlighterIcon from '@lucide/svelte/icons/highlighter';
import ImageIcon from '@lucide/svelte/icons/image';
import InfoIcon from '@lucide/svelte/icons/info';
import ItalicIcon from '@lucide/svelte/icons/italic';
import KeyboardIcon from '@lucide/svelte/icons/keyboard';
import LinkIcon from '@lucide/svelte/icons/link';
import ListIcon from '@lucide/svelte/icons/list';
import ListOrderedIcon from '@lucide/svelte/icons/list-ordered';
import ListChecksIcon from '@lucide/svelte/icons/list-checks';
import ListTreeIcon from '@lucide/svelte/icons/list-tree';
import MaximizeIcon from '@lucide/svelte/icons/maximize';
import MergeIcon from '@lucide/svelte/icons/merge';
import MinusIcon from '@lucide/svelte/icons/minus';
import MonitorIcon from '@lucide/svelte/icons/monitor';
import MoonIcon from '@lucide/svelte/icons/moon';
import PaletteIcon from '@lucide/svelte/icons/palette';
import PanelLeftIcon from '@lucide/svelte/icons/panel-left';
import PlusIcon from '@lucide/svelte/icons/plus';
import QuoteIcon from '@lucide/svelte/icons/quote';
import Redo2Icon from '@lucide/svelte/icons/redo-2';
import RefreshCwIcon from '@lucide/svelte/icons/refresh-cw';
import RegexIcon from '@lucide/svelte/icons/regex';
import ReplaceIcon from '@lucide/svelte/icons/replace';
import ReplaceAllIcon from '@lucide/svelte/icons/replace-all';
import Rows3Icon from '@lucide/svelte/icons/rows-3';
import SaveIcon from '@lucide/svelte/icons/save';
import SearchIcon from '@lucide/svelte/icons/search';
import SettingsIcon from '@lucide/svelte/icons/settings';
import SigmaIcon from '@lucide/svelte/icons/sigma';
import SplitIcon from '@lucide/svelte/icons/split';
import SquareFunctionIcon from '@lucide/svelte/icons/square-function';
import StrikethroughIcon from '@lucide/svelte/icons/strikethrough';
import SunIcon from '@lucide/svelte/icons/sun';
import TableIcon from '@lucide/svelte/icons/table';
import Trash2Icon from '@lucide/svelte/icons/trash-2';
import TypeIcon from '@lucide/svelte/icons/type';
import SpellCheckIcon from '@lucide/svelte/icons/spell-check';
import UnderlineIcon from '@lucide/svelte/icons/underline';
import WholeWordIcon from '@lucide/svelte/icons/whole-word';
import Undo2Icon from '@lucide/svelte/icons/undo-2';
import WandSparklesIcon from '@lucide/svelte/icons/wand-sparkles';
import WorkflowIcon from '@lucide/svelte/icons/workflow';
import XIcon from '@lucide/svelte/icons/x';
import ZoomInIcon from '@lucide/svelte/icons/zoom-in';
import ZoomOutIcon from '@lucide/svelte/icons/zoom-out';

export const iconDrawings = {
  'align-center': TextAlignCenterIcon,
  'align-left': TextAlignStartIcon,
  'align-right': TextAlignEndIcon,
  'arrow-down': ArrowDownIcon,
  'arrow-up': ArrowUpIcon,
  'arrow-up-right': ArrowUpRightIcon,
  'bold': BoldIcon,
  'case-sensitive': CaseSensitiveIcon,
  'check': CheckIcon,
  'chevron-down': ChevronDownIcon,
  'chevron-right': ChevronRightIcon,
  'circle-alert': CircleAlertIcon,
  'code': CodeIcon,
  'code-block': CodeXmlIcon,
  'columns': Columns3Icon,
  'copy': CopyIcon,
  'download': DownloadIcon,
  'eraser': EraserIcon,
  'expand': ExpandIcon,
  'external-link': ExternalLinkIcon,
  'file-plus': FilePlusIcon,
  'file': FileTextIcon,
  'folder': FolderOpenIcon,
  'git-branch': GitBranchIcon,
  'git-commit': GitCommitHorizontalIcon,
  'h1': Heading1Icon,
  'h2': Heading2Icon,
  'h3': Heading3Icon,
  'highlight': HighlighterIcon,
  'image': ImageIcon,
  'info': InfoIcon,
  'italic': ItalicIcon,
  'keyboard': KeyboardIcon,
  'link': LinkIcon,
  'list': ListIcon,
  'list-ordered': ListOrderedIcon,
  'spell-check': SpellCheckIcon,
  'task-list': ListChecksIcon,
  'list-tree': ListTreeIcon,
  'maximize': MaximizeIcon,
  'merge': MergeIcon,
  'minus': MinusIcon,
  'monitor': MonitorIcon,
  'moon': MoonIcon,
  'palette': PaletteIcon,
  'panel-left': PanelLeftIcon,
  'plus': PlusIcon,
  'quote': QuoteIcon,
  'redo': Redo2Icon,
  'refresh': RefreshCwIcon,
  'regex': RegexIcon,
  'replace': ReplaceIcon,
  'replace-all': ReplaceAllIcon,
  'rows': Rows3Icon,
  'save': SaveIcon,
  'search': SearchIcon,
  'settings': SettingsIcon,
  'sigma': SigmaIcon,
  'split': SplitIcon,
  'square-function': SquareFunctionIcon,
  'strikethrough': StrikethroughIcon,
  'sun': SunIcon,
  'table': TableIcon,
  'trash': Trash2Icon,
  'type': TypeIcon,
  'underline': UnderlineIcon,
  'whole-word': WholeWordIcon,
  'undo': Undo2Icon,
  'wand': WandSparklesIcon,
  'mermaid': WorkflowIcon,
  'close': XIcon,
  'zoom-in': ZoomInIcon,
  'zoom-out': ZoomOutIcon,
} satisfies Record<string, Component<any>>;

export type IconName = keyof typeof iconDrawings;

/** The drawing of a name; unknown names draw nothing. */
export function iconDrawing(name: string): Component<any> | null {
  return (iconDrawings as Record<string, Component<any>>)[name] ?? null;
}
