// The gallery of the built module, part 4 of 5 of the locale folders (see suite.mjs).
import { gallerySuite } from './suite.mjs';

gallerySuite(3, 5);
