// A second reckoning of a job's time, apart from the program's own: reads
// the canonical calls LinuxCNC's interpreter prints (rs274), as it expanded
// the canned cycles itself, and times the moves as LinuxCNC's planner was
// measured running them. The moves the interpreter puts in exact-path mode
// (a canned cycle's) go from rest to rest; in the continuous mode a move
// followed straight on by one of its kind keeps its speed, and one at
// whose end the queue stops (a dwell, the spindle, a tool change, the end)
// reaches only STOP_SHARE of the acceleration; a move that ends at a corner
// reaches CORNER_SHARE of it. A tool change takes CHANGE seconds. Prints
// the seconds.
// Usage: node planner_time.js RATE_X,Y,Z(mm/min) ACCEL_X,Y,Z(mm/s^2)
//          CORNER_SHARE STOP_SHARE CHANGE < canon
'use strict';
const fs = require('fs');

const rates = process.argv[2].split(',').map(Number);
const accels = process.argv[3].split(',').map(Number);
const cornerShare = Number(process.argv[4]);
const stopShare = Number(process.argv[5]);
const changeSeconds = Number(process.argv[6]);

function limitAlong(limit, unit) {
  let value = Infinity;
  for (let axis = 0; axis < 3; ++axis) {
    if (unit[axis] !== 0) {
      value = Math.min(value, Math.abs(limit[axis] / unit[axis]));
    }
  }
  return value;
}

// A move of `length` from speed v0 to v1 under `accel`, cruising at
// `speed` when it is long enough.
function moveSeconds(length, v0, v1, speed, accel) {
  const up = (speed * speed - v0 * v0) / (2 * accel);
  const down = (speed * speed - v1 * v1) / (2 * accel);
  if (up + down <= length) {
    return (speed - v0) / accel + (speed - v1) / accel +
        (length - up - down) / speed;
  }
  const peak = Math.sqrt((2 * accel * length + v0 * v0 + v1 * v1) / 2);
  return (peak - v0) / accel + (peak - v1) / accel;
}

// The moves since the last stop, joined straight on: each one's speed at
// its end is what it and the rest can reach and still stop at the end.
function timeRun(run) {
  const ends = run.map(() => 0);
  for (let k = run.length - 1; k > 0; --k) {
    ends[k - 1] = Math.min(run[k].speed, run[k - 1].speed,
                           Math.sqrt(ends[k] * ends[k] + 2 * run[k].accel *
                                     run[k].length));
  }
  let seconds = 0;
  let entry = 0;
  for (let k = 0; k < run.length; ++k) {
    const exit = Math.min(ends[k], Math.sqrt(entry * entry +
                                             2 * run[k].accel * run[k].length));
    seconds += moveSeconds(run[k].length, entry, exit, run[k].speed,
                           run[k].accel);
    entry = exit;
  }
  return seconds;
}

let scale = 1;  // mm per unit of the canonical calls
let feed = 0;   // mm/min
let exactPath = false;
let at = [0, 0, 0];
let seconds = 0;
let run = [];

function stop(queueStops) {
  if (run.length === 0) {
    return;
  }
  const last = run[run.length - 1];
  if (queueStops && !last.exact) {
    last.accel *= stopShare;
  }
  seconds += timeRun(run);
  run = [];
}

function move(to, rapid) {
  const delta = to.map((value, axis) => value - at[axis]);
  const length = Math.hypot(...delta);
  at = to;
  if (length <= 0) {
    return;
  }
  const unit = delta.map((value) => value / length);
  const axisRate = limitAlong(rates, unit);
  const next = {
    length,
    unit,
    rapid,
    exact: exactPath,
    speed: (rapid ? axisRate : Math.min(feed, axisRate)) / 60,
    accel: limitAlong(accels, unit),
  };
  if (run.length > 0) {
    const last = run[run.length - 1];
    const along = last.unit.reduce((sum, u, axis) => sum + u * unit[axis], 0);
    const straight = 1 - 1e-9;
    if (!(along > straight && last.rapid === rapid)) {
      if (Math.abs(along) <= straight) {
        last.accel *= cornerShare;
      }
      stop(false);
    }
  }
  run.push(next);
}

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
  } else if (name === 'SET_MOTION_CONTROL_MODE') {
    exactPath = args.includes('CANON_EXACT_PATH') ||
        args.includes('CANON_EXACT_STOP');
  } else if (name === 'DWELL') {
    stop(true);
    seconds += numbers[0];
  } else if (name === 'START_SPINDLE_CLOCKWISE' ||
             name === 'START_SPINDLE_COUNTERCLOCKWISE' ||
             name === 'STOP_SPINDLE_TURNING' || name === 'PROGRAM_END' ||
             name === 'PROGRAM_STOP') {
    stop(true);
  } else if (name === 'CHANGE_TOOL') {
    stop(true);
    seconds += changeSeconds;
  } else if (name === 'STRAIGHT_TRAVERSE' || name === 'STRAIGHT_FEED' ||
             name === 'STRAIGHT_PROBE') {
    move(numbers.slice(0, 3).map((value) => value * scale),
         name === 'STRAIGHT_TRAVERSE');
  }
}
stop(true);
console.log(seconds.toFixed(6));
