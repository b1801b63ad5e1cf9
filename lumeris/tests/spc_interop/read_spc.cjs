// Reads an SPC file with the independent reader spc-parser and prints what
// it understood as JSON, for the export's interoperability test.
'use strict';
const fs = require('fs');
const { parse } = require('spc-parser');

const result = parse(fs.readFileSync(process.argv[2]));
const { meta, spectra, logs } = result;
process.stdout.write(JSON.stringify({
  fileVersion: meta.fileVersion,
  multiFile: meta.parameters.multiFile,
  xyxy: meta.parameters.xyxy,
  numberPoints: meta.numberPoints,
  startingX: meta.startingX,
  endingX: meta.endingX,
  spectraInHeader: meta.spectra,
  date: meta.date,
  source: meta.sourceInstrumentDescription,
  memo: meta.memo,
  logOffset: meta.logOffset,
  spectra: spectra.map((s) => ({
    index: s.meta.indexNumber,
    noise: s.meta.noiseValue,
    x: Array.from(s.variables.x.data),
    y: Array.from(s.variables.y.data),
  })),
  log: logs ? { meta: logs.meta, text: logs.text } : null,
}));
