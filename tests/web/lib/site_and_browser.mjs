// The site served and one Chromium for all the tests of a file: started
// before the first, closed after the last. `newPage()` opens a page of
// that browser, `url(parameters)` names the site's page with parameters.
import { after, before } from 'node:test';
import { launch } from './browser.mjs';
import { serve } from './serve.mjs';
import { pageUrl, siteDir } from './setup.mjs';

export function siteAndBrowser() {
  let server, browser;
  before(async () => {
    server = await serve(siteDir);
    browser = await launch({ engine: 'chromium' });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    newPage: () => browser.browser.newPage(),
    url: (parameters) => pageUrl(server.url, parameters),
  };
}
