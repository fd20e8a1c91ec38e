// Steps of one flow played in a browser: after a failed one the rest are
// skipped, and a failure tells what the page said.
export function chainedSteps(t, said) {
  let failed = false;
  return (name, body) => t.test(name, failed ? { skip: 'an earlier step failed' } : {}, async () => {
    try {
      await body();
    } catch (e) {
      failed = true;
      e.message += said.length ? `\npage said:\n${said.join('\n')}` : '';
      throw e;
    }
  });
}
