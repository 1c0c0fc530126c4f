export { WorkflowBar, type WorkflowBarProps } from './WorkflowBar';
export { StatusBadge } from './StatusBadge';
export { DeadlineIndicator } from './DeadlineIndicator';
export { statusLabels, type DocumentStatus } from './statusLabels';
export { computeDeadline } from './deadline';
