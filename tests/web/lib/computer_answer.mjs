// The computer's answer to a player's city, as a test that plays the game
// waits for it: on the row below the player's, a city the computer may
// answer the handed-on letter with and that nobody has named yet.
import { computerCities, handedOn } from './cities.mjs';
import { waitForScreen } from './screen.mjs';

// `used` holds every city named so far, the player's `city` last; returns
// the answer and the letter it hands on.
export async function computerAnswer(page, reader, { row, city, used, dir }) {
  const letter = handedOn(city);
  const answers = computerCities(letter);
  let answer;
  await waitForScreen(page, (image) => {
    answer = reader.read(image, row + 1, 5);
    return answers.includes(answer) && !used.includes(answer) ? null
      : `row ${row + 1} shows "${answer}", not one of the unnamed cities for "${letter}": ${city} not accepted`;
  }, { what: `the computer's answer to ${city}`, dir });
  return { answer, letter: handedOn(answer) };
}
