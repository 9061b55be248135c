// Walking a line trick by trick: filled in once the engine gives each line's
// play tree (--explain); until then the section stays hidden.
export function showWalk(result, section) {
  const hasTree = result.lines.some((line) => line.playTree);
  section.hidden = !hasTree;
}
