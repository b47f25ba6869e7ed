// Reads a --report=json document on standard input with a real JSON parser
// and prints its figures the way the text report's table gives them, one
// line per tool and the total, then the job's whole seconds:
//   T1 110 0 1679.199 554.640 498.048
//   Total 342 2 6602.811 2129.097 1998.853
//   seconds 1869
'use strict';
const fs = require('fs');

const report = JSON.parse(fs.readFileSync(0, 'utf8'));
const figure = (value) => value.toFixed(3);
for (const tool of report.tools) {
  console.log(`T${tool.tool} ${tool.holes} ${tool.slots} ` +
              `${figure(tool.file_order_travel)} ` +
              `${figure(tool.ordered_travel)} ${figure(tool.rapid_time)}`);
}
const total = report.total;
console.log(`Total ${total.holes} ${total.slots} ` +
            `${figure(total.file_order_travel)} ` +
            `${figure(total.ordered_travel)} ${figure(total.rapid_time)}`);
console.log(`seconds ${total.seconds === null ? 'null'
                                               : Math.round(total.seconds)}`);
