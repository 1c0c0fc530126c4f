export * from './roles';
export * from './status';
export * from './password';
export * from './auth';
export * from './brief';
export * from './requests';
export * from './session';
export * from './notifications';
