// A second reading of GRBL programs, by cncjs's gcode-interpreter: for each
// program, a line "== PROGRAM", then "X Y" (three decimals) for every feed
// move that ends at the given depth, in program order.
// Usage: node full_depth_feeds.js DEPTH PROGRAM...
'use strict';
const Interpreter = require('gcode-interpreter');

const [depthText, ...programs] = process.argv.slice(2);
const depth = Number(depthText);
let position = { x: 0, y: 0, z: 0 };
let lines = [];

function moveTo(params) {
  for (const axis of ['x', 'y', 'z']) {
    const word = params[axis.toUpperCase()];
    if (word !== undefined) {
      position[axis] = word;
    }
  }
}

const runner = new Interpreter({
  handlers: {
    G0: moveTo,
    G1: (params) => {
      moveTo(params);
      if ('Z' in params && Math.abs(position.z - depth) < 5e-4) {
        lines.push(position.x.toFixed(3) + ' ' + position.y.toFixed(3));
      }
    },
  },
  defaultHandler: () => {},
});
let text = '';
for (const program of programs) {
  position = { x: 0, y: 0, z: 0 };
  lines = ['== ' + program];
  runner.loadFromFileSync(program);
  text += lines.map((line) => line + '\n').join('');
}
process.stdout.write(text);
