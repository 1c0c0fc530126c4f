// The socket commands now live in the one shell stand-in.
export { addSocketCommands, closeStubSockets } from './shell-stub.mjs';
