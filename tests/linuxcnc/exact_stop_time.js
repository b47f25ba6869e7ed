// A second reckoning of a job's time, apart from the program's own: reads
// the canonical moves LinuxCNC's interpreter prints (rs274), as it expanded
// the canned cycles itself, and times every move from rest to rest with
// each axis within its rate and acceleration. Prints the seconds.
// Usage: node exact_stop_time.js RATE_X,Y,Z(mm/min) ACCEL_X,Y,Z(mm/s^2) < canon
'use strict';
const fs = require('fs');

const rates = process.argv[2].split(',').map(Number);
const accels = process.argv[3].split(',').map(Number);

function limitAlong(limit, unit) {
  let value = Infinity;
  for (let axis = 0; axis < 3; ++axis) {
    if (unit[axis] !== 0) {
      value = Math.min(value, Math.abs(limit[axis] / unit[axis]));
    }
  }
  return value;
}

// From rest to rest: a trapezoid, or a triangle on a move too short.
function restToRest(length, speed, accel) {
  const ramp = (speed * speed) / accel;  // both ramps together
  if (ramp <= length) {
    return (2 * speed) / accel + (length - ramp) / speed;
  }
  return 2 * Math.sqrt(length / accel);
}

let scale = 1;  // mm per unit of the canonical calls
let feed = 0;   // mm/min
let at = [0, 0, 0];
let seconds = 0;
for (const line of fs.readFileSync(0, 'utf8').split('\n')) {
  const call = /([A-Z_]+)\(([^)]*)\)/.exec(line);
  if (!call) {
    continue;
  }
  const [, name, args] = call;
  const numbers = args.split(',').map((text) => Number(text.trim()));
  if (name === 'USE_LENGTH_UNITS') {
    scale = args.includes('INCH') ? 25.4 : 1;
  } else if (name === 'SET_FEED_RATE') {
    feed = numbers[0] * scale;
  } else if (name === 'DWELL') {
    seconds += numbers[0];
  } else if (name === 'STRAIGHT_TRAVERSE' || name === 'STRAIGHT_FEED' ||
             name === 'STRAIGHT_PROBE') {
    const to = numbers.slice(0, 3).map((value) => value * scale);
    const delta = to.map((value, axis) => value - at[axis]);
    const length = Math.hypot(...delta);
    at = to;
    if (length > 0) {
      const unit = delta.map((value) => value / length);
      const axisRate = limitAlong(rates, unit);
      const rate = name === 'STRAIGHT_TRAVERSE' ? axisRate
                                                : Math.min(feed, axisRate);
      seconds += restToRest(length, rate / 60, limitAlong(accels, unit));
    }
  }
}
console.log(seconds.toFixed(6));
