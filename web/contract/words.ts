// A word is a run of characters that are not white space; the page's figures
// and the server's counts both read text this way.
export function countWords(text: string): number {
  let n = 0;
  const runs = /\S+/g;
  while (runs.exec(text)) n++;
  return n;
}
