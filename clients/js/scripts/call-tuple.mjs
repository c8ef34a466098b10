// The form in which the client keeps one argument of a call table: [name, kind, rule, min, max, choices],
// its trailing empty parts left out. Shared by the generator and the test that compares the client's
// tables with the server's.
export function argumentTuple(argument) {
  const tuple = [argument.name, argument.kind, argument.rule, argument.min ?? null, argument.max ?? null,
    argument.choices ? argument.choices.join(" ") : null];
  while (tuple.length > 2 && (tuple[tuple.length - 1] === null || tuple[tuple.length - 1] === "none")) {
    tuple.pop();
  }
  return tuple;
}


// One call: [name, minCount, maxCount, arguments]; a count of -1 means any number.
export function callTuple(call) {
  return [call.name, call.minCount, call.maxCount, call.arguments.map(argumentTuple)];
}
