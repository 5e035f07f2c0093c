// What the PP-OCR library reads in each picture with its own line joining: node bare_ppocr.mjs
// WORKER_FOLDER PICTURE..., one JSON array of line texts per picture on standard output.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [folder, ...pictures] = process.argv.slice(2);
const library = path.join(folder, 'node_modules/@gutenye/ocr-node/build/index.js');
const { default: Ocr } = await import(pathToFileURL(library));
const ocr = await Ocr.create();
for (const picture of pictures) {
  const lines = await ocr.detect(picture);
  process.stdout.write(`${JSON.stringify(lines.map((line) => line.text))}\n`);
}
