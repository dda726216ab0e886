// Test fixtures imported as text through Vite's `?raw` suffix (the file's bytes decoded as UTF-8, unchanged).
declare module '*?raw' {
  const text: string;
  export default text;
}
