// Engraves one MusicXML file into the SVG of its first page: node render.mjs <input.xml> <music font> <out.svg>.
// The page is A4 (2100 x 2970 tenths of a millimetre) at the toolkit's natural scale.
import createVerovioModule from 'verovio/wasm';
import { VerovioToolkit } from 'verovio/esm';
import fs from 'fs';

const [input, font, out] = process.argv.slice(2);
const toolkit = new VerovioToolkit(await createVerovioModule());
toolkit.setOptions({
  font, pageWidth: 2100, pageHeight: 2970, scale: 100, adjustPageHeight: false, svgViewBox: false,
  breaks: 'auto', footer: 'none', header: 'none',
});
toolkit.loadData(fs.readFileSync(input, 'utf8'));
fs.writeFileSync(out, toolkit.renderToSVG(1));
