// The gallery of the built module, part 5 of 5 of the locale folders (see suite.mjs).
import { gallerySuite } from './suite.mjs';

gallerySuite(4, 5);
