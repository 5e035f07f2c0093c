// A PP-OCR worker gone wrong in the way PELORN_WORKER_FAULT names, for the server's side of the
// worker protocol: garbage, an answer line without end, another request's answer, silence,
// death mid-request, or never getting ready; or one that answers but grows past the server's
// limit on its memory.
import readline from 'node:readline';

const fault = process.env.PELORN_WORKER_FAULT;
if (fault !== 'never-ready') process.stdout.write('{"ready":true}\n');
const answers = {
  'not-json': () => 'this is not JSON\n',
  'endless-line': () => '{"id":1,"lines":"' + 'x'.repeat(17 * 1024 * 1024),
  'wrong-id': (request) => `{"id":${request.id + 1},"lines":[]}\n`,
  'no-answer': () => '',
  'good': (request) => `{"id":${request.id},"lines":[]}\n`,
  'grows': (request) => {
    held.push(Buffer.alloc(512 * 1024 * 1024, 1));
    return answers.good(request);
  },
};
const held = [];
for await (const line of readline.createInterface({ input: process.stdin })) {
  if (fault === 'dies') process.exit(3);
  process.stdout.write(answers[fault](JSON.parse(line)));
}
