// Renders a ZPL file to PNG images with an independent renderer, for Kavelo's tests.
// Usage: node render.mjs IN.zpl OUT_PREFIX DPMM WIDTH_MM HEIGHT_MM
// Writes OUT_PREFIX-1.png, OUT_PREFIX-2.png, … (one per ^XA … ^XZ label) and prints their count.
import fs from "node:fs";
import { ready } from "zpl-renderer-js";

const [inPath, outPrefix, dpmmArg, widthArg, heightArg] = process.argv.slice(2);
if (!inPath || !outPrefix || !dpmmArg) {
  console.error("usage: node render.mjs IN.zpl OUT_PREFIX DPMM [WIDTH_MM HEIGHT_MM]");
  process.exit(2);
}
const dpmm = Number(dpmmArg);
const widthMm = widthArg ? Number(widthArg) : 101.6;
const heightMm = heightArg ? Number(heightArg) : 203.2;
const zpl = fs.readFileSync(inPath, "latin1");
try {
  const { api } = await ready;
  const labels = await api.zplToBase64MultipleAsync(zpl, widthMm, heightMm, dpmm);
  labels.forEach((b64, i) => fs.writeFileSync(`${outPrefix}-${i + 1}.png`, Buffer.from(b64, "base64")));
  console.log(labels.length);
} catch (err) {
  // The message only: the error's stack quotes the renderer's whole bundled source.
  console.error(`zpl-render: ${err && err.message ? err.message : err}`);
  process.exit(1);
}
